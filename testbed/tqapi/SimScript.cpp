/*
 * Turns the script text into a SimScript and answers the lookups made against it. ParseScript
 * walks the lines and keeps a pointer to the section it is in; lines of a printer or port section
 * go to ParsePrinterLine, the others set the log path or the global rules. Both routes read an
 * entry point's behaviour through ParseRule. Afterwards FindPrinter picks one section for a name,
 * and FindRule searches that section before the global rules. The pointers these lookups return
 * point into the script and die when it is replaced.
 */
#include "SimScript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "HexDigit.h"

namespace tqsim {
namespace {

// Stripping \r as well lets files with CRLF line ends parse like those with LF. Text of blanks
// only gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The lengths are compared first because _strnicmp alone would accept a mere prefix, such as "LP1"
// against "LP10". A null b never matches.
bool EqualNoCase(const std::string& a, const char* b) {
    return b && lstrlenA(b) == static_cast<int>(a.size()) && _strnicmp(a.c_str(), b, a.size()) == 0;
}

// A quoted text with C escapes (\r \n \t \0 \\ \" \xHH), or hex bytes separated by blanks.
Bytes ParseData(const std::string& value) {
    Bytes out;
    if (!value.empty() && value[0] == '"') {
        for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
            char c = value[i];
            // A backslash that is the very last character has nothing to escape and is kept as it
            // is.
            if (c != '\\' || i + 1 >= value.size()) {
                out.push_back(static_cast<uint8_t>(c));
                continue;
            }
            char e = value[++i];
            switch (e) {
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '0': out.push_back(0); break;
            case 'x':
                // Both digits must be present: \x1B gives the byte 0x1B. Otherwise the \x itself
                // is dropped and the characters after it are read as plain text.
                if (i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 && HexDigitValue(value[i + 2]) >= 0) {
                    out.push_back(static_cast<uint8_t>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2])));
                    i += 2;
                }
                break;
            default: out.push_back(static_cast<uint8_t>(e)); break;
            }
        }
        return out;
    }
    // Holds the first digit of a pair, or -1 between pairs. Any character that is no hex digit
    // resets it, so "1B 40" and "1B40" both give two bytes, while a digit left without a partner
    // is dropped.
    int high = -1;
    for (char c : value) {
        int d = HexDigitValue(c);
        if (d < 0) {
            high = -1;
            continue;
        }
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

// Base 0 takes the notation from the prefix: "16", "0x10" and "020" are all 16. Text that is no
// number gives 0.
long ParseNumber(const std::string& s) { return std::strtol(s.c_str(), nullptr, 0); }

// The blank-separated words of a value. No streams: their locale state stays behind in a host
// that frees the library.
std::vector<std::string> Words(const std::string& value) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = value.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = value.find_first_of(" \t", at);
        words.push_back(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

// Reads the words left to right; a word that needs an argument consumes the next one through ++i.
// "result -4 times 2" sets hasResult, result -4 and times 2. Unknown words, and a last word whose
// argument is absent, are passed over.
SimRule ParseRule(const std::string& value) {
    SimRule rule;
    const std::vector<std::string> words = Words(value);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasArg = i + 1 < words.size();
        if (word == "result" && hasArg) {
            rule.hasResult = true;
            rule.result = static_cast<int>(ParseNumber(words[++i]));
        } else if (word == "size" && hasArg) {
            rule.hasSize = true;
            rule.size = static_cast<int>(ParseNumber(words[++i]));
        } else if (word == "times" && hasArg) {
            rule.times = static_cast<int>(ParseNumber(words[++i]));
        } else if (word == "delay" && hasArg) {
            rule.delayMs = static_cast<DWORD>(ParseNumber(words[++i]));
        } else if (word == "access") {
            rule.fault = SimRule::Fault::Access;
        } else if (word == "throw") {
            rule.fault = SimRule::Fault::Throw;
        } else if (word == "raise") {
            rule.fault = SimRule::Fault::Raise;
            // An optional code follows when the next word starts with a hex digit.
            if (hasArg && HexDigitValue(words[i + 1][0]) >= 0)
                rule.raiseCode = static_cast<DWORD>(std::strtoul(words[++i].c_str(), nullptr, 0));
        }
    }
    return rule;
}

// The key may carry an argument after its first word: "reply 1B40 = 06" has the word "reply", the
// prefix 1B 40 and the answer 06. Channels, statuses and replies add up in script order, which the
// lookups depend on, while a repeated device id or rule replaces the earlier one.
void ParsePrinterLine(SimPrinter& printer, const std::string& key, const std::string& value) {
    std::string word = key.substr(0, key.find_first_of(" \t"));
    std::string arg = Trim(key.substr(word.size()));
    if (word == "deviceid") {
        Bytes id = ParseData(value);
        printer.hasDeviceId = true;
        printer.deviceId.assign(id.begin(), id.end());
    } else if (word == "channel") {
        const std::vector<std::string> words = Words(value);
        if (words.size() >= 2) {
            printer.channels.push_back({static_cast<uint32_t>(std::strtoul(words[0].c_str(), nullptr, 0)),
                                        static_cast<uint16_t>(std::strtoul(words[1].c_str(), nullptr, 0))});
        }
    } else if (word == "status") {
        printer.statuses.push_back(ParseData(value));
    } else if (word == "reply") {
        printer.replies.push_back({ParseData(arg), ParseData(value)});
    } else if (word == "snmp") {
        printer.snmp = value != "off";
    } else if (word == "sizeresult") {
        for (const std::string& entry : Words(value)) printer.sizeAsResult.insert(entry);
    } else if (word.rfind("TQ", 0) == 0) {
        printer.rules[word] = ParseRule(value);
    }
}

}  // namespace

bool SimPrinter::Matches(int k, const char* n) const { return kind == k && n && (name == "*" || EqualNoCase(name, n)); }

// The first match in script order wins, not the longest prefix, so a specific prefix has to stand
// above a shorter one that also fits, and an empty prefix belongs last.
const SimReply* SimPrinter::FindReply(const Bytes& command) const {
    for (const SimReply& r : replies) {
        if (r.prefix.size() <= command.size() && std::equal(r.prefix.begin(), r.prefix.end(), command.begin()))
            return &r;
    }
    return nullptr;
}

const SimChannel* SimPrinter::FindChannel(uint32_t id) const {
    for (const SimChannel& c : channels) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Only one section is chosen: a printer with a section of its own takes nothing from the "*"
// section. Among equal candidates the first in the script wins.
const SimPrinter* SimScript::FindPrinter(int kind, const char* name) const {
    // An exact name wins over the wildcard section of the same kind.
    const SimPrinter* wildcard = nullptr;
    for (const SimPrinter& p : printers) {
        if (!p.Matches(kind, name)) continue;
        if (p.name != "*") return &p;
        if (!wildcard) wildcard = &p;
    }
    return wildcard;
}

// Tries four places in turn: the printer's "entry.phase", the printer's "entry", then the same two
// among the global rules. A printer's rule without a phase therefore beats a global one with a
// phase. The rule is returned by value, so it outlives a later reload of the script.
SimRule SimScript::FindRule(const SimPrinter* printer, const char* entry, const char* phase, std::string* key) const {
    std::string withPhase = std::string(entry) + "." + phase;
    for (const auto* rules : {printer ? &printer->rules : nullptr, &this->rules}) {
        if (!rules) continue;
        // The section is part of the key so that equal entry names in different sections are
        // counted apart, for example "1:* TQSend" and "[calls] TQSend".
        std::string section = rules == &this->rules ? "[calls]" : std::to_string(printer->kind) + ":" + printer->name;
        for (const std::string& name : {withPhase, std::string(entry)}) {
            if (auto it = rules->find(name); it != rules->end()) {
                if (key) *key = section + " " + name;
                return it->second;
            }
        }
    }
    return {};
}

SimScript ParseScript(const std::string& text) {
    SimScript script;
    SimPrinter* printer = nullptr;
    for (size_t at = 0; at < text.size();) {
        // Without a final newline find gives npos, which min turns into the end of the text, so
        // the last line is still read.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = Trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string header = Trim(line.substr(1, line.size() - 2));
            std::string word = header.substr(0, header.find(' '));
            // Any header other than printer or port, such as [calls], ends the printer section,
            // and the lines after it count as global.
            printer = nullptr;
            if (word == "printer" || word == "port") {
                script.printers.push_back({});
                // push_back may move the earlier printers, so the pointer is taken anew here and
                // is valid only until the next section is added.
                printer = &script.printers.back();
                printer->kind = word == "printer" ? 1 : 0;
                printer->name = Trim(header.substr(word.size()));
            }
            continue;
        }
        // The first '=' splits the line: a value may contain further ones, a key cannot.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (printer) {
            ParsePrinterLine(*printer, key, value);
        } else if (key == "log") {
            // With length -1 the count includes the terminating null, which the resize below
            // removes again.
            int n = MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, nullptr, 0);
            if (n > 0) {
                std::wstring w(n, L'\0');
                MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, w.data(), n);
                w.resize(n - 1);
                script.logPath = w;
            }
        } else if (key.rfind("TQ", 0) == 0) {
            script.rules[key] = ParseRule(value);
        }
    }
    return script;
}

}  // namespace tqsim
