// Filling a layout's text widgets with what the game knows at run time.
#pragma once

#include <string>

class engLayoutObject;

// Shows the text in a text widget; anything else is left alone. A widget that draws a row of the
// string table (the "%1" placeholder) takes it as its first argument, so the shared row is never
// overwritten (a text written into a localised widget replaces its row for every widget); a
// widget without a row takes it as its own text.
void SetShownText(engLayoutObject* object, const std::u16string& text);
