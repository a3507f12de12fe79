// The program's own pictures, drawn in code when a window is built (no picture
// files to ship or to lose, and nothing taken from elsewhere).
#pragma once

#include <QImage>

// The small picture of the review window's Image1: a closed book with a
// bookmark, 60 x 40, on the button-face colour.
QImage BookPicture();

// The splash picture of the splash and about window: books on a shelf under a
// night-blue sky, the program's name, a five-star rating and an open book;
// 461 x 175.
QImage SplashPicture();
