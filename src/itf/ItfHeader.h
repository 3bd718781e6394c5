// The header of a transfer file: its description and how it names its model. Read without the
// rest of the file, so that a description can be shown as soon as a file is chosen.
#pragma once

#include <string>

class ItfHeader {
public:
    virtual ~ItfHeader();

    std::string description;  // the lines after "SCNT", joined without separator
    std::string modelName;    // from "MTID": the line without its first five characters
    std::string modelText;    // the model text after "MOTR", its lines joined with a line feed
    int modelSource = 0;      // 0 not found, 1 by "MTID", 2 by "MOTR"
};

struct ITFfile {
    // Reads the header of the named file into `header`, assigning only the fields it finds.
    // Throws EXili 2 when the file cannot be opened.
    static void readHeader(const std::string& fileName, ItfHeader& header);
};
