// Running statistics of one kind of sample (the tick's period): count,
// minimum, maximum, mean and sample standard deviation. Never reset.
#pragma once

#include <string>

class vexlStdDev {
public:
    explicit vexlStdDev(std::string name) : m_name(std::move(name)) {}
    void Add(double x);
    int Count() const { return m_count; }
    double Min() const { return m_min; }
    double Max() const { return m_max; }
    double Mean() const;
    double SampleStdDev() const;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    int m_count = 0;
    double m_max = -2147483648.0;
    double m_min = 2147483647.0;
    double m_sum = 0;
    double m_sumSquares = 0;
};
