/*
 * Checks the text form of the title list: FormatTitleList writes a header line and one path per
 * line, and ParseTitleList gives back either the paths or a problem text. Small oddities of a hand
 * edit are smoothed out, while damage empties the whole result. NormalPath and IsStorablePath are
 * tested alone for the rules on single paths.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "launcher/TitleList.h"

using namespace launcher;

TEST(TitleList, WhatIsWrittenReadsBack) {
    const QStringList paths = {"/home/a/Titles/One", "/media/a/DISC 2", QString::fromUtf8("/home/a/絵本/三"),
                               "/srv/discs/title.iso"};
    const StoredTitles read = ParseTitleList(FormatTitleList(paths));
    EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_EQ(read.paths, paths);
    // An empty list still has its header, so it differs from an empty file, which is refused.
    EXPECT_EQ(FormatTitleList({}), QByteArray("orvantis-titles 1\n"));
}

TEST(TitleList, ReadsWhatAHandEditCouldLeave) {
    struct Case {
        const char* what;
        QByteArray text;
        QStringList want;
    };
    // Paths are normalised before the duplicate check: /a/b/ becomes /a/b and is dropped, and the
    // first one keeps its place.
    const Case cases[] = {
        {"header only", "orvantis-titles 1\n", {}},
        {"no final line break", "orvantis-titles 1\n/a/b", {"/a/b"}},
        {"CR LF line ends", "orvantis-titles 1\r\n/a/b\r\n/c\r\n", {"/a/b", "/c"}},
        {"blank lines", "orvantis-titles 1\n\n/a/b\n\n", {"/a/b"}},
        {"a path twice", "orvantis-titles 1\n/a/b\n/c\n/a/b/\n", {"/a/b", "/c"}},
        {"dots in a path", "orvantis-titles 1\n/a/./b/../c\n", {"/a/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredTitles read = ParseTitleList(c.text);
        EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
        EXPECT_EQ(read.paths, c.want);
    }
}

// A damaged list is refused whole: reading half of it would drop titles without a word.
TEST(TitleList, RefusesADamagedListWhole) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* said;
    };
    const Case cases[] = {
        {"empty file", "", "first line"},
        {"another file's text", "[Window]\nscale=2\n", "first line"},
        {"a later version", "orvantis-titles 2\n/a\n", "first line"},
        {"a relative path", "orvantis-titles 1\n/a\nTitles/b\n", "line 3"},
        {"a control character", "orvantis-titles 1\n/a\tb\n", "line 2"},
        {"a NUL byte", QByteArray("orvantis-titles 1\n/a\0b\n", 23), "line 2"},
        {"not UTF-8", "orvantis-titles 1\n/caf\xe9\n", "UTF-8"},
        {"cut inside a character", "orvantis-titles 1\n/\xe7\xb5", "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredTitles read = ParseTitleList(c.text);
        // Cases with a good path before the bad line must give no paths either.
        EXPECT_TRUE(read.paths.isEmpty());
        EXPECT_TRUE(read.problem.contains(c.said)) << read.problem.toStdString();
    }
}

TEST(TitleList, KeepsPathsAbsoluteAndPlain) {
    EXPECT_EQ(NormalPath("/a/b/"), "/a/b");
    EXPECT_EQ(NormalPath("/a//b/../c"), "/a/c");
    EXPECT_EQ(NormalPath("/"), "/");
    EXPECT_EQ(NormalPath("rel"), QDir::current().absoluteFilePath("rel"));
    EXPECT_TRUE(IsStorablePath(QString::fromUtf8("/home/a/絵本")));
    EXPECT_FALSE(IsStorablePath("relative/path"));
    // The list keeps one path per line, so a line feed inside a path would split it in two.
    EXPECT_FALSE(IsStorablePath("/a\nb"));
    EXPECT_FALSE(IsStorablePath("/a\rb"));
}
