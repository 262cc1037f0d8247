/*
 * Reads RTF in one pass into plain text, keeping a stack of group states that braces push and pop.
 * Bytes from \'hh escapes gather in a buffer that is decoded when, for example, a plain character
 * or a brace comes; a group marked as skipped yields nothing. Input without the RTF signature is
 * decoded whole.
 */
#include "framework/rtf_text.h"

#include "platform/rtl/textfile.h"

#include <cctype>
#include <vector>

namespace framework {

QString textOfRtf(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return rtl::FromCP1250(rtf);
    QString wynik;
    QByteArray bajty; // \'hh bytes, decoded together
    const auto wypusc = [&] {
        if (!bajty.isEmpty()) {
            wynik += rtl::FromCP1250(bajty);
            bajty.clear();
        }
    };
    struct Grupa
    {
        // Text is dropped until the group closes.
        bool pomin = false;
        int uc = 1;
    };
    std::vector<Grupa> stos { Grupa {} };
    int doPominiecia = 0; // characters standing in for a \u character
    const int n = int(rtf.size());
    for (int i = 0; i < n; ++i) {
        const char c = rtf[i];
        Grupa &g = stos.back();
        if (c == '{') {
            wypusc();
            // The inner group starts with its parent's settings; the pop at its closing brace
            // brings the parent's back.
            stos.push_back(g);
            continue;
        }
        if (c == '}') {
            wypusc();
            // The bottom entry stays, so a surplus closing brace leaves stos.back() valid.
            if (stos.size() > 1)
                stos.pop_back();
            continue;
        }
        // Line ends in the source are not text; breaks come from \par and its like.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (doPominiecia > 0) {
                --doPominiecia;
                continue;
            }
            if (!g.pomin) {
                wypusc();
                wynik += QChar::fromLatin1(c);
            }
            continue;
        }
        if (i + 1 >= n)
            break;
        const char d = rtf[i + 1];
        if (d == '\\' || d == '{' || d == '}') {
            ++i;
            if (!g.pomin)
                wynik += QChar::fromLatin1(d);
            continue;
        }
        if (d == '\'') {
            const bool ok = i + 3 < n;
            const int wartosc = ok ? rtf.mid(i + 2, 2).toInt(nullptr, 16) : 0;
            // Steps to the second hex digit; the loop's ++i moves past it.
            i += 3;
            if (doPominiecia > 0) {
                --doPominiecia;
                continue;
            }
            if (!g.pomin)
                bajty += char(wartosc);
            continue;
        }
        if (d == '*') {
            ++i;
            g.pomin = true;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(d))) {
            ++i;
            if (d == '~' && !g.pomin)
                wynik += QChar(0xA0);
            continue;
        }
        int j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QByteArray slowo = rtf.mid(i + 1, j - i - 1);
        int k = j;
        if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
            ++k;
            while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k])))
                ++k;
        }
        const bool maParametr = k > j;
        const int parametr = maParametr ? rtf.mid(j, k - j).toInt() : 0;
        if (k < n && rtf[k] == ' ')
            ++k;
        i = k - 1;
        if (slowo == "fonttbl" || slowo == "colortbl" || slowo == "stylesheet" || slowo == "info"
            || slowo == "pict" || slowo == "header" || slowo == "footer") {
            g.pomin = true;
        } else if (g.pomin) {
            continue;
        } else if (slowo == "par" || slowo == "line" || slowo == "sect" || slowo == "page") {
            wypusc();
            wynik += QLatin1Char('\n');
        } else if (slowo == "tab") {
            wypusc();
            wynik += QLatin1Char('\t');
        } else if (slowo == "uc") {
            g.uc = parametr;
        } else if (slowo == "u" && maParametr) {
            wypusc();
            // The parameter is a signed 16-bit number: -3913 gives 65536 - 3913 = 61623.
            wynik += QChar(char16_t(parametr < 0 ? parametr + 65536 : parametr));
            doPominiecia = g.uc;
        }
    }
    wypusc();
    return wynik;
}

} // namespace framework
