// SPDX-License-Identifier: MIT
#include "cli/question.h"

#include "cli/messages.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kelvaro::cli {

namespace {

// A terminal may send "\r\n"; a person may add a space.
std::string normalised(std::string answer)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!answer.empty() && blank(answer.back()))
        answer.pop_back();
    answer.erase(0, std::min(answer.size(), answer.find_first_not_of(" \t")));
    for (char &c : answer)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return answer;
}

// Returns true for y or yes in any letter case; an empty answer or the end of input means no.

bool ask(std::istream &in, std::ostream &err, std::string_view question)
{
    err << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        err << '\n';
        return false;
    }
    answer = normalised(std::move(answer));
    return answer == "y" || answer == "yes";
}

} // namespace

bool askToRename(std::istream &in, std::ostream &err)
{
    return ask(in, err, kRenameQuestion);
}

bool askToUndo(std::istream &in, std::ostream &err, std::int64_t files)
{
    return ask(in, err, undoQuestion(files));
}

} // namespace kelvaro::cli
