/*
 * Opens a text track file, reports its size and timing, and then hands out one line per call. One
 * file is held at a time: opening closes the previous one, and a null file means that there is
 * nothing to read.
 */
#include "trackdata/processing/ovu_text_file_loader.h"

#include <algorithm>
#include <climits>

OvuTextFileLoader::~OvuTextFileLoader()
{
    if (file != nullptr)
        vostTextFile_close(file);
}

void OvuTextFileLoader::closeTextFile()
{
    if (file != nullptr)
        vostTextFile_close(file);
    file = nullptr;
}

bool OvuTextFileLoader::openTextFile(const char* path, double timeScale, int durationColumnOffset,
                                     unsigned& lines, unsigned& columns, double& period,
                                     double& offset, bool&)
{
    closeTextFile();
    if (vostTextFile_openRead(path, &file, durationColumnOffset, timeScale) != 0)
    {
        // Keeps a later close or read from using a handle that was not opened; the caller's output
        // arguments are left as they were.
        file = nullptr;
        return false;
    }
    int numLines = 0;
    int numColumns = 0;
    vostTextFile_getDimensions(file, &numLines, &numColumns);
    lines = static_cast<unsigned>(std::max(numLines, 0));
    columns = static_cast<unsigned>(std::max(numColumns, 0));
    double first = 0.0;
    double mean = 0.0;
    double variance = 0.0;
    vostTextFile_getTiming(file, &first, &mean, &variance);
    if (mean > 0.0 && variance < 1.0)
    {
        period = mean;
        offset = first;
        // The time column is described by period and offset, so 5 columns become 4; the test keeps
        // an unsigned 0 from wrapping.
        if (columns > 0)
            --columns;
    }
    else
    {
        period = 0.0;
        offset = 0.0;
    }
    return true;
}

int OvuTextFileLoader::getTextFrame(double& time, float* values, unsigned& count,
                                    const char*& label)
{
    if (file == nullptr)
    {
        label = nullptr;
        return 0;
    }
    int room = static_cast<int>(std::min<unsigned>(count, INT_MAX));
    const int result = vostTextFile_readLine(file, &time, values, &room, &label);
    // Reports the number stored, with a negative one taken as 0.
    count = static_cast<unsigned>(std::max(room, 0));
    return result;
}
