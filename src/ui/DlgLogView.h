// The protocol viewer: shows a protocol file as it is at the moment of opening.
#pragma once

#include <string>

#include "ui/UserInterface.h"

class DlgLogView {
public:
    virtual ~DlgLogView() = default;
    // Reads the file and shows it modally; throws EXkolvari 4 when it cannot be read.
    void DoModal(ui::UserInterface& ui);
    // The file's text with every line end as CR LF, as the viewer shows it.
    std::string readText() const;

    std::string m_file;
};
