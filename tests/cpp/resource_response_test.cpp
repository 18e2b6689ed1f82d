#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>
#include <vector>

#include "host/resource_response.h"

namespace nimbra {
namespace {

// Every answer: its type, the page's own files only, nothing inline, no other origin reading
// it, never cached.
void ExpectAppHeaders(const Headers& headers, const std::string& mime) {
    const std::map<std::string, std::string> h(headers.begin(), headers.end());
    // The map keeps one value per name, so a header sent twice makes it smaller than the list and
    // fails here.
    EXPECT_EQ(h.size(), headers.size());
    EXPECT_EQ(h.at("Content-Type"), mime);
    const std::string& csp = h.at("Content-Security-Policy");
    // rfind with position 0 can match only at the start, so this is a prefix test: both directives
    // must open the policy.
    EXPECT_EQ(csp.rfind("default-src 'self'; script-src 'self';", 0), 0u) << csp;
    EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(h.count("Access-Control-Allow-Origin"), 0u);
    EXPECT_EQ(h.at("Cache-Control"), "no-cache");
}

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
    // The query and fragment are cut before lookup, so "/js/app.js?v=2#top" finds "/js/app.js". A
    // path with no entry, such as "/books/cet4.html", still gets the index page, under the index's
    // own type.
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
        // Served from where the entry lies, not copied.
        EXPECT_EQ(response->bytes.data(), vfs.Find(c.path)->bytes.data());
        EXPECT_EQ(response->made, nullptr);
        ExpectAppHeaders(response->headers, c.mime);
    }
}

// A generated path is answered by its generator whenever it is ready, on its thread.
TEST_F(ResourceResponseTest, AGeneratedPathIsAnsweredWhenItIsMade) {
    std::vector<std::thread> makers;
    // The generator returns before the answer exists: the callback moves into a thread that calls
    // it later, with nullopt meaning not found.
    vfs.AddGenerator("/made/", [&makers](std::string_view path, PathAnswer answer) {
        const bool found = path == "/made/yes.wav";
        makers.emplace_back([found, answer = std::move(answer)] {
            answer(found ? std::optional<VfsEntry>(VfsEntry{"RIFF", "audio/wav"}) : std::nullopt);
        });
    });
    std::promise<ResourceResponse> yes, no;
    EXPECT_TRUE(RespondLater("app://quillmere/made/yes.wav?x", vfs,
                             [&yes](ResourceResponse r) { yes.set_value(std::move(r)); }));
    EXPECT_TRUE(RespondLater("app://quillmere/made/no.wav", vfs,
                             [&no](ResourceResponse r) { no.set_value(std::move(r)); }));
    // The two functions divide the paths: a stored entry is refused here, and a generated one is
    // refused by RespondToResource below.
    EXPECT_FALSE(RespondLater("app://quillmere/index.html", vfs, [](ResourceResponse) {}));
    EXPECT_FALSE(RespondToResource("app://quillmere/made/yes.wav", vfs).has_value());
    const ResourceResponse made = yes.get_future().get();
    EXPECT_EQ(made.status, 200);
    EXPECT_EQ(made.bytes, "RIFF");
    // The bytes point into the string that made holds, so they must stay valid after the response
    // is moved through the promise.
    EXPECT_EQ(made.bytes.data(), made.made->data());
    ExpectAppHeaders(made.headers, "audio/wav");
    const ResourceResponse missing = no.get_future().get();
    EXPECT_EQ(missing.status, 404);
    ExpectAppHeaders(missing.headers, "text/plain");
    // The threads use the promises and must be joined before those go out of scope; destroying a
    // joinable std::thread would also end the process.
    for (std::thread& t : makers) t.join();
}

TEST_F(ResourceResponseTest, LeavesMissingStaticFilesAndForeignAddressesUnanswered) {
    // Mixed-case extensions count as files too, and "quillmerex" shows that the host must match
    // whole, not as a prefix.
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
