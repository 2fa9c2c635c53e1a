// The help page is the README in HTML, written by the build beside the programs, so
// that Help shows something on a fresh install and never falls behind the README.
#include "platform/testing/TempDir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The body of the page written from this README text.
std::string pageOf(const std::string& readme) {
    sky::testing::TempDir dir;
    const std::string in = dir.file("README.md"), out = dir.file("start.htm");
    std::ofstream(in, std::ios::binary) << readme;
    const QStringList args = {QString::fromStdString("-DREADME=" + in), QString::fromStdString("-DPAGE=" + out), "-P",
                              SKY_README_TO_HTML};
    if (QProcess::execute(SKY_CMAKE, args) != 0) return "cmake failed";
    const std::string page = readAll(out);
    const auto begin = page.find("<body>\n"), end = page.find("</body>");
    if (begin == std::string::npos || end == std::string::npos) return page;
    return page.substr(begin + 7, end - begin - 7);
}

TEST(ShippedHelpPage, WrittenFromTheReadme) {
    struct Case {
        const char* name;
        std::string readme;
        std::string body;
    };
    const Case cases[] = {
        {"headings and a paragraph over two lines", "# Title\n\nOne line\nand the next.\n\n## Part two\n",
         "<h1>Title</h1>\n<p>One line and the next.</p>\n<h2>Part two</h2>\n"},
        {"code and characters HTML reserves", "Run `a < b && c` [now]; then\n",
         "<p>Run <code>a &lt; b &amp;&amp; c</code> [now]; then</p>\n"},
        {"a list whose items go on over indented lines, then a paragraph",
         "- `one`, the first:\n  still the first\n- two\n\nAfter.\n",
         "<ul>\n<li><code>one</code>, the first: still the first</li>\n<li>two</li>\n</ul>\n<p>After.</p>\n"},
        {"a code block with a blank line inside it", "Type:\n\n    make\n\n    run <all>\n\nDone.\n",
         "<p>Type:</p>\n<pre>make\n\nrun &lt;all&gt;\n</pre>\n<p>Done.</p>\n"},
        {"a table with its header row", "| folder | what |\n|---|---|\n| `a/` | the a |\n",
         "<table>\n<tr><th>folder</th><th>what</th></tr>\n<tr><td><code>a/</code></td><td>the a</td></tr>\n</table>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(pageOf(c.readme), c.body) << c.name;
}

// The build puts the page where Help looks for it: help/start.htm beside the programs.
TEST(ShippedHelpPage, ShippedBesideThePrograms) {
    const std::string page = readAll(SKY_HELP_PAGE);
    EXPECT_NE(page.find("<title>Vantorel</title>"), std::string::npos);
    EXPECT_NE(page.find("<h2>What works today</h2>"), std::string::npos);
    EXPECT_NE(page.find("<code>skyloom</code>, the main display program"), std::string::npos);
    EXPECT_NE(page.find("<pre>bash scripts/run.sh\n</pre>"), std::string::npos);
}

}  // namespace
