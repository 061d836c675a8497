// The aspect-preserving fit of a picture into a row's value cell, shared by the picture row's
// painting and by the placing of its image editor, so both land on the same pixels.
#pragma once
#include "vcl/Types.h"

// The rectangle into which a picture of PW x PH pixels is drawn for the cell Rect: one pixel
// off the cell's top and bottom, as large as fits while keeping the aspect ratio, centred.
// The factor is divided out with a 64-bit significand, kept as a double, and the products
// are formed with a 64-bit significand again and rounded half to even, so that exact halves
// fall the way the factor makes them lean. A picture without width or height has no aspect
// ratio: it gets the whole inner cell.
TRect FitPictureRect(const TRect& Rect, Integer PW, Integer PH);
