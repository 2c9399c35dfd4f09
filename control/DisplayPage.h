#pragma once

// The page the view shows; the test commands name the page they end on.
enum DisplayPage : int {
    PageNone = 0,
    PageInput = 1,
    PageOutput = 2,
    PageStart = 3,
    PageInputStart = 4,
    PageInputOutput = 5,
    PageHarmonics = 6,
};
