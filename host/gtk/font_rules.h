// Fontconfig rules for the web view's processes. A family the page names goes to fontconfig
// with the configuration's whole generic fallback list after it (155 names on a Debian
// desktop), and the web view weighs every name of that list at each font size it opens, tens
// of sizes before the first word. The page has its fallback in its own
// stacks, so where a family the page names is installed and still comes first after the
// user's own rules, its list is cut to that family; fontconfig chooses the same font.
#pragma once

#include <string>
#include <vector>

namespace nimbra {

// The configuration: the user's own (`userConfig`, included first and left as it is), then one
// rule for each of `families`. Empty when a name is not UTF-8: no XML could carry it as it is.
std::string FontRulesConfig(const std::string& userConfig,
                            const std::vector<std::string>& families);

}  // namespace nimbra
