/*
 * Loads a whole protocol file into one string, unifying its line ends, and passes it to the front
 * end.
 */
#include "ui/DlgLogView.h"

#include <cstdio>

#include "basics/bxex.h"
#include "basics/textconv.h"

std::string DlgLogView::readText() const {
    std::FILE* in = std::fopen(osPath(m_file).c_str(), "rb");
    if (!in) {
        throw EXkolvari("EXkolvari", 4,
                        "kann Datei <" + m_file +
                            "> nicht zum lesen \xF6"
                            "ffnen",
                        "DlgLogView", "OnInitDialog", __LINE__, "kolvari/DlgLogView");
    }
    std::string text;
    char buffer[65536];
    // Kept across reads, so a CR ending one buffer and an LF starting the next still count as one
    // pair. A CR without LF is kept alone: "a\rb" stays as it is, while "a\nb" becomes "a\r\nb".
    bool pendingCr = false;
    size_t n;
    // Read as text: a CR LF pair is one line end; every line end is shown as CR LF.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            char c = buffer[i];
            if (pendingCr) {
                pendingCr = false;
                if (c != '\n') text.push_back('\r');
            }
            if (c == '\r') {
                pendingCr = true;
            } else if (c == '\n') {
                // A preceding CR was dropped above, so the pair is not doubled.
                text += "\r\n";
            } else if (c == '\x1A') {
                // Ctrl-Z ends the text, as in Windows text mode; later bytes are not shown.
                std::fclose(in);
                return text;
            } else {
                text.push_back(c);
            }
        }
    }
    if (pendingCr) text.push_back('\r');
    std::fclose(in);
    return text;
}

void DlgLogView::DoModal(ui::UserInterface& ui) { ui.showProtocol("Protokoll", readText()); }
