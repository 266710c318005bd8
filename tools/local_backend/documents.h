#pragma once

#include <string>
#include <utility>
#include <vector>

// Small real documents, built in memory: the demo case files, the generated
// letters and the ZIP of a claim's files.
namespace documents {

using Field = std::pair<std::string, std::string>;
using Entry = std::pair<std::string, std::string>; // name, bytes

// A PDF of `pages` pages, each with the title, "Page n of N" when there are
// several, then one line per text (non-ASCII shown as "?").
std::string pdf(const std::string &title, const std::vector<std::string> &lines, int pages = 1);

// A DOCX whose word/document.xml holds a bold title, a line of text and a
// two-column table of the fields.
std::string docx(const std::string &title, const std::string &subtitle, const std::vector<Field> &fields);

// A ZIP archive of the entries; throws std::runtime_error when it cannot be built.
std::string zip(const std::vector<Entry> &entries);

std::string contentTypeFor(const std::string &fileName);

} // namespace documents
