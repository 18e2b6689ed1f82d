/*
 * Checks how a VirtualFS is filled, by single adds, from embedded rows or from a folder on disk,
 * and what lookups then report as content and MIME type. Each test that needs a VirtualFS builds
 * its own, and those that need real files write them into a TempDir, so no state passes between
 * tests. The last test stands apart: it checks which folder TrustedStaticFolder accepts, by
 * changing permission bits and the kind of path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/virtual_fs.h"
#include "temp_dir.h"

namespace nimbra {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Sorts a copy, so the tests compare which paths are present and do not depend on the order Paths
// returns.
std::vector<std::string> SortedPaths(VirtualFS& vfs) {
    auto paths = vfs.Paths();
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(VirtualFsTest, MimeTypesByLowerCasedLastExtension) {
    // A dot counts only in the last path segment and with something after it: /dir.d/file and
    // /trailing. get the same fallback type as /README.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/a/b.JS", "application/javascript"},
        {"/m.mjs", "application/javascript"},
        {"/x.css", "text/css"},
        {"/words.zip", "application/zip"},
        {"/img/tutor.png", "image/png"},
        {"/img/a.svg", "image/svg+xml"},
        {"/app.webmanifest", "application/manifest+json"},
        {"/f.woff2", "font/woff2"},
        {"/list.txt", "text/plain"},
        {"/README", "application/octet-stream"},
        {"/x.unknown", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(VirtualFS::MimeFor(path), mime) << path;
}

TEST(VirtualFsTest, AddReplacesAndDerivesMime) {
    VirtualFS vfs;
    // An empty MIME argument has the type derived from the path; a given one is kept, as for /b
    // below.
    vfs.Add("/a.js", "first", "");
    vfs.Add("/a.js", "second", "");
    vfs.Add("/b", "data", "text/x-custom");
    ASSERT_NE(vfs.Find("/a.js"), nullptr);
    EXPECT_EQ(vfs.Find("/a.js")->view(), "second");
    EXPECT_EQ(vfs.Find("/a.js")->mime, "application/javascript");
    ASSERT_NE(vfs.Find("/b"), nullptr);
    EXPECT_EQ(vfs.Find("/b")->mime, "text/x-custom");
    EXPECT_EQ(vfs.Find("/A.js"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(SortedPaths(vfs), (std::vector<std::string>{"/a.js", "/b"}));
}

TEST(VirtualFsTest, LoadResourcesTakesRowsWithAWebPathAndBytes) {
    static const char kIndex[] = "<html></html>";
    static const char kZip[] = "PK";
    // Sizes are explicit: sizeof kIndex - 1 leaves out the terminating NUL, and size 0 drops the
    // /js/app.js row although its pointer is valid.
    const EmbeddedFile files[] = {
        {"/index.html", "text/html", kIndex, sizeof kIndex - 1},
        {"/js/app.js", "application/javascript", kIndex, 0},  // empty: skipped
        {"/words.zip", "application/zip", kZip, 2},
        {"", "image/png", kZip, 2},  // an icon: not served
    };
    VirtualFS vfs;
    vfs.LoadResources(files);
    EXPECT_EQ(SortedPaths(vfs), (std::vector<std::string>{"/index.html", "/words.zip"}));
    EXPECT_EQ(vfs.Find("/words.zip")->mime, "application/zip");
    EXPECT_EQ(vfs.Find("/index.html")->view(), kIndex);
    // Compares addresses, not text: the entry points into the array, so the array must outlive the
    // VirtualFS.
    EXPECT_EQ(vfs.Find("/index.html")->view().data(), kIndex);  // served from where it lies
}

TEST(VirtualFsTest, LoadFolderMapsRelativePathsAndSkipsEmptyFiles) {
    TempDir dir;
    WriteFile(dir.path() / "js" / "app.js", "let a;");
    WriteFile(dir.path() / "js" / "empty.js", "");
    WriteFile(dir.path() / "index.html", "<p>");
    WriteFile(dir.path() / "words" / "托福.txt", "w\tn::词\t\r\n");
    VirtualFS vfs;
    vfs.LoadFolder(dir.path());
    EXPECT_EQ(SortedPaths(vfs),
              (std::vector<std::string>{"/index.html", "/js/app.js", "/words/托福.txt"}));
    EXPECT_EQ(vfs.Find("/js/app.js")->mime, "application/javascript");
}

// Files missing from memory come from a folder only it is the user's and closed to others.
TEST(VirtualFsTest, StaticFolderMustBeTrusted) {
    TempDir dir;
    const auto folder = dir.path() / "frontend";
    std::filesystem::create_directories(folder);
    // The mode is set explicitly because the umask affects what create_directories gives. 0755 and
    // 0777 differ only in write permission for group and others, so that alone turns the folder
    // from accepted to refused.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    EXPECT_EQ(TrustedStaticFolder(folder), folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    EXPECT_EQ(TrustedStaticFolder(folder), std::nullopt);
    EXPECT_EQ(TrustedStaticFolder(dir.path() / "missing"), std::nullopt);
    EXPECT_EQ(TrustedStaticFolder(""), std::nullopt);
    WriteFile(dir.path() / "file", "x");
    EXPECT_EQ(TrustedStaticFolder(dir.path() / "file"), std::nullopt);
}

}  // namespace
}  // namespace nimbra
