#pragma once

// Gives every navigation bar made from now on the application's look: opaque, red, white items, no
// hairline. Screens in a navigation controller therefore start below its bar.
void vlm_styleNavigationBars();
