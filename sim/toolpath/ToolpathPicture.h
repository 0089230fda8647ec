// The whole picture: a title, the summary, the XY path panel with its legend
// and the speed panel with its caption, on 1200 x 900 pixels.
#pragma once

#include <string>

#include "Canvas.h"
#include "PathSummary.h"
#include "PlotFrame.h"
#include "PngWriter.h"
#include "Recordings.h"

namespace toolpath {

constexpr int kPictureWidth = 1200;
constexpr int kPictureHeight = 900;
// Titles longer than this are cut: the line has room for no more.
constexpr size_t kMaxTitleLength = 64;

struct PictureOptions {
    std::string title;
    double stepsPerUnit = 0; // 0: steps
};

struct ToolpathPicture {
    RgbImage image;
    // Where the data landed, for whoever checks the picture.
    PlotFrame xy;
    PlotFrame speed;
    Rect titleBand;
    Rect summaryBand;
};

ToolpathPicture DrawToolpath(const PlannerRecording& planner, const BoardRecord& board,
                             const PathSummary& summary, const PictureOptions& options);

} // namespace toolpath
