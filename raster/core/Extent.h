#pragma once
// An axis-parallel rectangle in map or image coordinates, passed by value.
class CExtent {
public:
    CExtent() = default;
    CExtent(const CExtent&) = default;
    CExtent& operator=(const CExtent&) = default;
    virtual ~CExtent() = default;

    bool operator==(const CExtent& o) const {
        return xmin == o.xmin && xmax == o.xmax && ymin == o.ymin && ymax == o.ymax;
    }

    // Member order is xmin, xmax, ymin, ymax.
    double xmin = 0.0;
    double xmax = 5000.0;
    double ymin = 0.0;
    double ymax = 5000.0;
};
