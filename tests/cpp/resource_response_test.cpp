#include <gtest/gtest.h>

#include "host/resource_response.h"

namespace nimbra {
namespace {

class ResourceResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vfs.Add("/index.html", "<!doctype html>", "");
        vfs.Add("/js/app.js", "app();", "");
        vfs.Add("/words.zip", "PK\x03\x04", "");
    }
    VirtualFS vfs;
};

TEST_F(ResourceResponseTest, ServesEntriesAndPageRoutes) {
    struct Case {
        const char* address;
        const char* path;
        const char* mime;
    };
    const Case cases[] = {
        {"app://quillmere/", "/index.html", "text/html"},
        {"app://quillmere", "/index.html", "text/html"},
        {"app://quillmere/index.html", "/index.html", "text/html"},
        {"app://quillmere/js/app.js?v=2#top", "/js/app.js", "application/javascript"},
        {"app://quillmere/js/app.js#a?b", "/js/app.js", "application/javascript"},
        {"app://quillmere?x=1", "/index.html", "text/html"},
        {"app://quillmere/words.zip", "/words.zip", "application/zip"},
        {"app://quillmere/library", "/index.html", "text/html"},  // a page route
        {"app://quillmere/books/cet4.html", "/index.html", "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto response = RespondToResource(c.address, vfs);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->path, c.path);
        EXPECT_EQ(response->mime, c.mime);
        EXPECT_EQ(response->bytes, vfs.Find(c.path)->bytes);
        const std::string& h = response->headers;
        EXPECT_EQ(h.rfind(std::string("Content-Type: ") + c.mime + "\r\n", 0), 0u) << h;
        // The page's own files only, nothing inline, no other origin reading the answer.
        EXPECT_NE(h.find("\r\nContent-Security-Policy: default-src 'self'; script-src 'self';"),
                  std::string::npos)
            << h;
        EXPECT_NE(h.find("object-src 'none'"), std::string::npos);
        EXPECT_EQ(h.find("unsafe-inline"), std::string::npos);
        EXPECT_EQ(h.find("Access-Control-Allow-Origin"), std::string::npos);
        EXPECT_NE(h.find("\r\nCache-Control: no-cache"), std::string::npos);
    }
}

TEST_F(ResourceResponseTest, LeavesMissingStaticFilesAndForeignAddressesUnanswered) {
    for (const char* address :
         {"app://quillmere/js/missing.js", "app://quillmere/img/A.PNG", "app://quillmere/x.Woff2?q",
          "app://quillmere/data.json", "https://quillmere/index.html",
          "app://quillmerex/index.html", "app://other/index.html", ""}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(RespondToResource(address, vfs).has_value());
    }
}

TEST(ResourceResponseEmptyTest, PageRouteWithoutIndexIsUnanswered) {
    VirtualFS vfs;
    EXPECT_FALSE(RespondToResource("app://quillmere/library", vfs).has_value());
}

}  // namespace
}  // namespace nimbra
