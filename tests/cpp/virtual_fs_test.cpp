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

std::vector<std::string> SortedPaths(VirtualFS& vfs) {
    auto paths = vfs.Paths();
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(VirtualFsTest, MimeTypesByLowerCasedLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/a/b.JS", "application/javascript"},
        {"/m.mjs", "application/javascript"},
        {"/x.css", "text/css"},
        {"/words.zip", "application/zip"},
        {"/img/kuromi.png", "image/png"},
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
    vfs.Add("/a.js", "first", "");
    vfs.Add("/a.js", "second", "");
    vfs.Add("/b", "data", "text/x-custom");
    VfsEntry entry;
    ASSERT_TRUE(vfs.Get("/a.js", entry));
    EXPECT_EQ(entry.bytes, "second");
    EXPECT_EQ(entry.mime, "application/javascript");
    ASSERT_NE(vfs.Find("/b"), nullptr);
    EXPECT_EQ(vfs.Find("/b")->mime, "text/x-custom");
    EXPECT_EQ(vfs.Find("/A.js"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(SortedPaths(vfs), (std::vector<std::string>{"/a.js", "/b"}));
}

TEST(VirtualFsTest, LoadResourcesTakesTableRowsWithBytes) {
    static const char kIndex[] = "<html></html>";
    static const char kZip[] = "PK";
    const EmbeddedFile files[] = {
        {1000, kIndex, sizeof kIndex - 1},
        {1008, kIndex, 0},  // empty: skipped
        {1017, kZip, 2},
        {4242, kZip, 2},  // not in the table
    };
    VirtualFS vfs;
    vfs.LoadResources(files);
    EXPECT_EQ(SortedPaths(vfs), (std::vector<std::string>{"/index.html", "/words.zip"}));
    EXPECT_EQ(vfs.Find("/words.zip")->mime, "application/zip");
    EXPECT_EQ(vfs.Find("/index.html")->bytes, kIndex);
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

TEST(VirtualFsTest, FillFallsBackToAFrontendFolderOnlyWithoutResources) {
    TempDir dir;
    const auto exeDir = dir.path() / "build" / "bin";
    std::filesystem::create_directories(exeDir);
    WriteFile(exeDir / "frontend" / "index.html", "near");
    {
        VirtualFS vfs;
        FillVirtualFS(vfs, {}, exeDir);
        EXPECT_EQ(vfs.Find("/index.html")->bytes, "near");
    }
    // ../../sample/frontend beside a build folder is preferred over ./frontend
    WriteFile(dir.path() / "sample" / "frontend" / "index.html", "sample");
    {
        VirtualFS vfs;
        FillVirtualFS(vfs, {}, exeDir);
        EXPECT_EQ(vfs.Find("/index.html")->bytes, "sample");
    }
    static const char kEmbedded[] = "embedded";
    const EmbeddedFile files[] = {{1000, kEmbedded, sizeof kEmbedded - 1}};
    {
        VirtualFS vfs;
        FillVirtualFS(vfs, files, exeDir);
        EXPECT_EQ(vfs.Find("/index.html")->bytes, "embedded");
        EXPECT_EQ(vfs.Paths().size(), 1u);
    }
}

}  // namespace
}  // namespace nimbra
