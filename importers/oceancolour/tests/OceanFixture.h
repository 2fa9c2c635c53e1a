#pragma once
// Small ocean-colour products written through HDF4's SD interface, with every global
// attribute and dataset of the product, and the wind-speed files beside them. The
// recipe's lists are edited to make the broken variants (an attribute left out or of
// another type, a short name, a dataset of another type or size).
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct OceanAttribute {
    enum Kind { Text, Int32, Float32, Float64, Int16 };
    std::string name;
    Kind kind = Float32;
    std::string text;
    double number = 0.0;
    int count = 1;  // values written (numbers)
};

struct OceanDataset {
    enum Kind { Float32, Int16, Float64 };
    std::string name;
    int rows = 0, columns = 0;
    Kind kind = Float32;
    int rank = 2;
    std::function<float(int row, int column)> value;
};

struct OceanRecipe {
    std::vector<OceanAttribute> attributes;
    std::vector<OceanDataset> datasets;

    OceanAttribute* Attribute(const std::string& name);
    OceanDataset* Dataset(const std::string& name);
    void Remove(const std::string& name);  // an attribute or dataset
};

// Radiances of a clear ocean pixel, band 1..8 (index 0..7), varied a little over the
// scene (in a pattern of 8 x 8 pixels), and clear everywhere.
float OceanRadiance(int band, int row, int column);

// A product of `lines` x `pixels` with every attribute the importers read (product name
// "OCM05JAN2005P010R012 GEO LEVEL-1B PRODUCT SCENE" of 46 characters, path 10, row 12,
// tilt 10, start day 5 ...), the eight "L_" bands from OceanRadiance, and solz/senz
// grids of 3 x 4 values of their own.
OceanRecipe DefaultOceanRecipe(int lines = 4, int pixels = 6);

bool WriteOceanProduct(const std::string& path, const OceanRecipe& recipe);

// Records "lat lon speed" over the grid, one a line.
std::string WindSpeedText(int records);

}  // namespace fixture
