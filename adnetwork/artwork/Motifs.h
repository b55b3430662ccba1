#pragma once

#include <cairo.h>

// The pictures' subjects, each drawn in a 100 × 100 box at the origin; the caller scales and places
// them. Icons are white glyphs for dark or coloured grounds; products are in their own colours.
namespace artwork::motifs {

// Icons.
void globe(cairo_t* cr);
void mapPin(cairo_t* cr);
void handset(cairo_t* cr);
void personAdd(cairo_t* cr);
void sparkleFrame(cairo_t* cr);
void download(cairo_t* cr);
// A solid arrow pointing left (back) or right (forward), filled with the current source.
void arrow(cairo_t* cr, bool pointsLeft);

// Products.
void coffeeCup(cairo_t* cr);
void stormCloud(cairo_t* cr);
void pizzaSlice(cairo_t* cr);
void tooth(cairo_t* cr);
void puzzlePieces(cairo_t* cr);
void runningShoe(cairo_t* cr);
void camera(cairo_t* cr);
void taxi(cairo_t* cr);
void wrenchAndDrop(cairo_t* cr);
void bankBuilding(cairo_t* cr);
void rocket(cairo_t* cr);

} // namespace artwork::motifs
