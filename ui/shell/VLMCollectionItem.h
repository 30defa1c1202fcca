#pragma once

// One grid unit: a third of the main screen's width, read anew at every call.
double collectionItemUnitWidth();

// One tile of a card grid, sized in grid units or in points. Rows are 10 % taller than a column
// unit, rounded down to a whole point.
class VLMCollectionItem {
public:
    VLMCollectionItem() = default;
    // initWithWidth:height: (grid units).
    VLMCollectionItem(double width, double height) : width(width), height(height) {}
    virtual ~VLMCollectionItem() = default;

    // customWidth when set (above 0), else width x unit.
    double widthPoint() const;
    // customHeight when set (above 0), else height x floor(unit x 1.1).
    double heightPoint() const;

    double width = 0;
    double height = 0;
    double customWidth = -1;  // points; -1 (or anything up to 0) means not set
    double customHeight = -1;
    long type = 0;  // the tile kind, chosen by the screen that owns the grid
};
