#pragma once

class QLayout;

// When bdClearLayout lets go of the widgets it takes out.
enum class BdClear {
    // Deleted at once.
    Now,
    // Hidden at once and deleted once control is back in the event loop: for rows whose own tap
    // handler may still be running.
    Later,
};

// Takes every item out of the layout, nested layouts included, and deletes their widgets; the
// layout itself stays.
void bdClearLayout(QLayout *layout, BdClear when = BdClear::Now);
