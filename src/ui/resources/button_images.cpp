// The faces and lamps of the buttons: single-frame faces that the buttons stretch with
// their ends kept (8 columns, a quarter of the rows), and lamps in the frame layouts the
// buttons cut them into.
#include "DrawingKit.h"
#include "ImageRecipes.h"

using namespace Zorvanta::images;

KAVELIN_IMAGE(buttonNormal, "buttonNormal.png", 32, 24) { BevelFace(cr, 0, 0, width, height, 0.93, 0.72, 1, 1, 1); }

KAVELIN_IMAGE(buttonPressed, "buttonPressed.png", 32, 24) { BevelFace(cr, 0, 0, width, height, 0.55, 0.75, 1, 1, 1); }

KAVELIN_IMAGE(setupButtonN, "setupButtonN.png", 32, 24)
{
    BevelFace(cr, 0, 0, width, height, 0.9, 0.68, 0.92, 0.96, 1);
}

KAVELIN_IMAGE(setupButtonP, "setupButtonP.png", 32, 24)
{
    BevelFace(cr, 0, 0, width, height, 0.5, 0.72, 0.85, 0.92, 1);
}

// Off (left) and on (right), side by side.
KAVELIN_IMAGE(lightBall, "lightBall.png", 28, 14)
{
    const double r = height / 2.0 - 1.5;
    Ball(cr, height / 2.0, height / 2.0, r, 0.35, 0.37, 0.35);
    Ball(cr, width - height / 2.0, height / 2.0, r, 0.25, 0.95, 0.3);
}

KAVELIN_IMAGE(smallLightOn, "smallLightOn.png", 10, 10) { Ball(cr, 5, 5, 3.8, 1.0, 0.55, 0.1); }

KAVELIN_IMAGE(smallLightOff, "smallLightOff.png", 10, 10) { Ball(cr, 5, 5, 3.8, 0.35, 0.3, 0.28); }

KAVELIN_IMAGE(smallLightGrayed, "smallLightGrayed.png", 10, 10) { Ball(cr, 5, 5, 3.8, 0.7, 0.7, 0.7); }
