/*
 * Keeps a running count, sum and sum of squares, so the mean and spread need no stored samples;
 * each new extreme is also logged.
 */
#include "PollStats.h"

#include <cmath>

#include "DebugLog.h"

void vexlStdDev::Add(double x) {
    ++m_count;
    m_sum += x;
    m_sumSquares += x * x;
    if (x > m_max) {
        vexlLog::Write(LOG_DEBUG, "StdDev(%s): new max %.2f was %.2f", m_name.c_str(), x, m_max);
        m_max = x;
    }
    if (x < m_min) {
        vexlLog::Write(LOG_DEBUG, "StdDev(%s): new min %.2f was %.2f", m_name.c_str(), x, m_min);
        m_min = x;
    }
}

double vexlStdDev::Mean() const { return m_count > 0 ? m_sum / m_count : 0.0; }

double vexlStdDev::SampleStdDev() const {
    if (m_count < 2)
        return 0.0;
    double n = m_count;
    // Sample variance from the sums: values 1, 2, 3 give (3·14 − 36) / (3·2) = 1.
    double variance = (n * m_sumSquares - m_sum * m_sum) / (n * (n - 1));
    return variance > 0 ? std::sqrt(variance) : 0.0;
}
