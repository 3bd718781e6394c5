/*
 * Gives the program's fixed texts by id, in code page 1252; an unknown id yields an empty string.
 */
#include "ui/UserInterface.h"

std::string ui::loadString(int id) {
    switch (id) {
        case kAppTitle:
            return "Kolvari";
        case kAboutMenuEntry:
            return "Inf&o \xFC"
                   "ber Kolvari...";
        case kProgressCaption:
            return "Konvertierung";
        default:
            return "";
    }
}
