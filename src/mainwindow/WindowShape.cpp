/*
 * Holds the window's outline as a fixed table of points and hands a copy of it to the window as
 * its shape.
 */
#include "mainwindow/WindowShape.h"

#include <vector>

namespace mainwindow {

const std::array<platform::PolygonPoint, 47>& windowOutline() {
    // Static, so the returned reference stays valid. The size must match the number of points: too
    // many won't compile, but too few would, leaving default points at the end of the outline.
    static constexpr std::array<platform::PolygonPoint, 47> kOutline{{
        {0, 314},   {0, 14},    {2, 11},    {11, 2},    {12, 2},    {13, 1},    {14, 0},
        {29, 0},    {37, 8},    {38, 8},    {40, 9},    {297, 9},   {299, 7},   {300, 7},
        {303, 4},   {303, 3},   {306, 0},   {320, 0},   {321, 1},   {322, 1},   {332, 12},
        {334, 15},  {335, 19},  {336, 19},  {336, 20},  {337, 22},  {337, 311}, {336, 311},
        {335, 313}, {335, 316}, {334, 316}, {334, 317}, {332, 319}, {332, 320}, {329, 323},
        {329, 324}, {328, 325}, {328, 326}, {325, 329}, {325, 330}, {319, 336}, {18, 336},
        {17, 336},  {8, 327},   {8, 326},   {5, 323},   {0, 313},
    }};
    return kOutline;
}

void applyWindowShape(platform::Window& window) {
    const auto& outline = windowOutline();
    window.setShape(std::vector<platform::PolygonPoint>(outline.begin(), outline.end()));
}

}  // namespace mainwindow
