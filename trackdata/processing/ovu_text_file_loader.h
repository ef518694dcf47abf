#pragma once

#include "trackdata/core/vost_textfile.h"

// Reads a plain-text track file frame by frame.
class OvuTextFileLoader
{
public:
    OvuTextFileLoader() = default;
    virtual ~OvuTextFileLoader();
    OvuTextFileLoader(const OvuTextFileLoader&) = delete;
    OvuTextFileLoader& operator=(const OvuTextFileLoader&) = delete;

    virtual void closeTextFile();

    // With a regular time column, period and offset describe it and columns
    // leaves it out; otherwise both are 0. The last argument is not used.
    bool openTextFile(const char* path, double timeScale, int durationColumnOffset, unsigned& lines,
                      unsigned& columns, double& period, double& offset, bool& flag);
    // count: room in values on entry, values stored on return.
    int getTextFrame(double& time, float* values, unsigned& count, const char*& label);

private:
    VostTextFileSt* file = nullptr;
};
