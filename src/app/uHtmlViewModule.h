// The program's HTML view lives in a module of its own (Qt WebEngine is large): it is loaded the first time
// a page is shown, so that a game that shows no page never loads the browser.
#pragma once

#include "platform/uHtmlView.h"

#include <string>
#include <vector>

namespace kv {

// The module's possible places for a program at executablePath: beside it, then in the library folder the
// program was installed with.
std::vector<std::string> HtmlViewModuleCandidates(const std::string& executablePath);
// Makes views from the first candidate that loads; the module is loaded once and kept for the run.
THtmlViewFactory HtmlViewModuleFactory(std::vector<std::string> candidates);

} // namespace kv
