#include "CorvantileDesktop/HTTP/HTTPRoutes.hpp"

#include "CorvantileDesktop/DesktopPlatform.hpp"
#include "CorvantilePlatform/Foundation/DispatchQueue.hpp"
#include "CorvantilePlatform/Foundation/NSError.hpp"
#include "CorvantilePlatform/Network/HTTPClient.hpp"
#include "Tests/CorvantileDesktop/LoopbackServer.hpp"
#include "Tests/CorvantileDesktop/TemporaryFolder.hpp"
#include "Tests/CorvantileTest/Matchers.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace corvantile::HTTPRoutesTest {

using namespace std::chrono_literals;

TEST(HTTPRoutes, LeadExactlyTheirOriginElsewhere) {
    HTTPRoutes routes;
    EXPECT_TRUE(routes.set("https://Ads.example/", "http://127.0.0.1:1234/"));
    EXPECT_TRUE(routes.set("http://ads.example:8080", "https://desk.example/base"));
    EXPECT_FALSE(routes.set("https://ads.example/api", "http://127.0.0.1"));
    EXPECT_FALSE(routes.set("ads.example", "http://127.0.0.1"));
    EXPECT_FALSE(routes.set("https://ads.example", "http://127.0.0.1/?a"));
    const std::pair<const char*, const char*> cases[] = {
        {"https://ads.example/api/v1/?a=1", "http://127.0.0.1:1234/api/v1/?a=1"},
        {"https://user:word@ADS.example:443", "http://127.0.0.1:1234"},
        {"http://ads.example:8080/api", "https://desk.example/base/api"},
        {"http://ads.example/", "http://ads.example/"},
        {"https://ads.example.org/", "https://ads.example.org/"},
        {"https://ads.example@evil.example/", "https://ads.example@evil.example/"},
    };

    for (const auto& [url, destination] : cases) EXPECT_EQ(routes.destination(url), destination);

    routes.remove("https://ads.example");
    EXPECT_EQ(routes.destination("https://ads.example/"), "https://ads.example/");
}

// The text of the error that a request fails with; empty when it is answered.
std::string failureOf(DesktopPlatform& platform, const std::string& url) {
    std::optional<std::string> text;
    const auto request =
        platform.ports().http->send({.url = url}, platform.ports().queues->main(),
                                    [&](std::optional<HTTPResponse>, std::exception_ptr error) {
                                        text = error ? localizedDescription(error) : "";
                                    });
    EXPECT_TRUE(platform.runMainLoopUntil([&] { return text.has_value(); }, 10s));
    return text.value_or("no completion");
}

std::unique_ptr<httplib::Server> makeServerThatNobodyVouchesFor() {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    return std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
}

TEST(HTTPRoutes, AreFollowedButSpareNoServerItsProof) {
    std::atomic<int> served{0};
    const auto serve = [&](const httplib::Request&, httplib::Response&) { ++served; };
    const TemporaryFolder folder;
    const LoopbackServer open(serve);
    const LoopbackServer doubtful(serve, makeServerThatNobodyVouchesFor());
    DesktopPlatform platform(
        {.stateFolder = folder.path(), .httpRoutes = {{"https://ads.example", "http://" + open.address()}}});

    EXPECT_EQ(failureOf(platform, "https://ads.example/api"), "");
    EXPECT_EQ(served, 1);

    ASSERT_TRUE(platform.httpRoutes().set("https://ads.example", "https://" + doubtful.address()));
    EXPECT_THAT(
        failureOf(platform, "https://ads.example/api?token=secret"),
        AllOf(HasSubstr("ads.example (at 127.0.0.1:"), HasSubstr("certificate"), Not(HasSubstr("secret"))));
    EXPECT_EQ(served, 1);
}

} // namespace corvantile::HTTPRoutesTest
