/*
 * Finds the cheapest assignment by turning costs into zeros and picking zeros that share no row or
 * column. Stars mark the current picks, primes mark candidates, and the covers hide rows and
 * columns from the search. run() moves between the steps until every row has a star, and solve()
 * reads the stars as the result. The object lives for one solve() call, since the steps change the
 * costs in place.
 */
#pragma once

#include <QVector>

#include <algorithm>
#include <functional>
#include <limits>

// Minimum-cost assignment of columns to rows (the Hungarian method in Munkres' six steps).
// Works on a rows x columns matrix with rows <= columns; callers transpose otherwise.
// Zero tests are exact on purpose: entries only ever get minima added or subtracted.
class MunkresAssignment
{
public:
    // cost(row, column) for every cell; returns, per row, the column it gets (or -1).
    static QVector<int> solve(int rows, int columns, const std::function<double(int, int)> &cost)
    {
        MunkresAssignment m(rows, columns, cost);
        m.run();
        // Rows without a star keep -1, as when there are no columns.
        QVector<int> result(rows, -1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (m.mask(r, c) == Star) {
                    result[r] = c;
                    break;
                }
        return result;
    }

private:
    enum Mark { Plain = 0, Star = 1, Prime = 2 };

    MunkresAssignment(int rows, int columns, const std::function<double(int, int)> &cost)
        : m_rows(rows), m_columns(columns), m_cost(rows * columns), m_mask(rows * columns, Plain),
          m_rowCover(rows, false), m_columnCover(columns, false)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                value(r, c) = cost(r, c);
    }

    double &value(int r, int c) { return m_cost[r * m_columns + c]; }
    int &mask(int r, int c) { return m_mask[r * m_columns + c]; }

    // The step numbers are the states; 7 ends the loop. For costs {1,2},{2,4} the row minima leave
    // {0,1},{0,2} and one star at (0,0). Step 6 subtracts 1 from column 1, step 4 primes (0,1) and
    // then (1,0), and step 5 moves the stars to those two cells: 2 + 2 = 4 beats 1 + 4 = 5.
    void run()
    {
        if (m_rows == 0 || m_columns == 0)
            return;
        subtractRowMinima();
        starZeros();
        int step = 3;
        int pathRow = -1, pathColumn = -1;
        while (step != 7) {
            switch (step) {
            case 3:
                step = coverStarredColumns();
                break;
            case 4:
                step = primeZeros(pathRow, pathColumn);
                break;
            case 5:
                augmentPath(pathRow, pathColumn);
                step = 3;
                break;
            case 6:
                adjustByMinimum();
                step = 4;
                break;
            }
        }
    }

    void subtractRowMinima()
    {
        for (int r = 0; r < m_rows; ++r) {
            double minimum = value(r, 0);
            for (int c = 1; c < m_columns; ++c)
                minimum = std::min(minimum, value(r, c));
            for (int c = 0; c < m_columns; ++c)
                value(r, c) -= minimum;
        }
    }

    // Borrows the covers to note rows and columns already taken, so they must be cleared before
    // the real covering starts.
    void starZeros()
    {
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_columns; ++c)
                if (value(r, c) == 0 && !m_rowCover[r] && !m_columnCover[c]) {
                    mask(r, c) = Star;
                    m_rowCover[r] = true;
                    m_columnCover[c] = true;
                }
        clearCovers();
    }

    // No two stars share a column, so the covered columns count the stars; with one for each row
    // the assignment is complete.
    int coverStarredColumns()
    {
        int covered = 0;
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_columns; ++c)
                if (mask(r, c) == Star)
                    m_columnCover[c] = true;
        for (int c = 0; c < m_columns; ++c)
            if (m_columnCover[c])
                ++covered;
        return covered >= std::min(m_rows, m_columns) ? 7 : 4;
    }

    // Covers and primes stay as they are when 6 is returned, because the search resumes here after
    // the adjustment. Each star is covered by exactly one line: its column, or its row once a zero
    // there is primed.
    int primeZeros(int &pathRow, int &pathColumn)
    {
        for (;;) {
            int row = -1, column = -1;
            findUncoveredZero(row, column);
            if (row < 0)
                return 6;
            mask(row, column) = Prime;
            const int starColumn = findInRow(row, Star);
            if (starColumn >= 0) {
                m_rowCover[row] = true;
                // Uncovering the star's column opens its other zeros to the search, while the row
                // cover keeps the star itself hidden.
                m_columnCover[starColumn] = false;
            } else {
                pathRow = row;
                pathColumn = column;
                return 5;
            }
        }
    }

    // Leaves row and column untouched when there is no such zero, so the caller must preset them
    // to -1.
    void findUncoveredZero(int &row, int &column)
    {
        for (int r = 0; r < m_rows; ++r) {
            if (m_rowCover[r])
                continue;
            for (int c = 0; c < m_columns; ++c)
                if (value(r, c) == 0 && !m_columnCover[c]) {
                    row = r;
                    column = c;
                    return;
                }
        }
    }

    int findInRow(int row, int mark)
    {
        for (int c = 0; c < m_columns; ++c)
            if (mask(row, c) == mark)
                return c;
        return -1;
    }

    int findStarInColumn(int column)
    {
        for (int r = 0; r < m_rows; ++r)
            if (mask(r, column) == Star)
                return r;
        return -1;
    }

    // Starting at a prime with no star in its row, the path alternates between the star in the
    // same column and the prime in that star's row. It has one more prime than stars, so swapping
    // them gains one star.
    void augmentPath(int pathRow, int pathColumn)
    {
        QVector<QPair<int, int>> path;
        path.reserve(2 * std::max(m_rows, m_columns) + 1);
        path.append({pathRow, pathColumn});
        for (;;) {
            const int starRow = findStarInColumn(path.last().second);
            if (starRow < 0)
                break;
            path.append({starRow, path.last().second});
            // The prime is sure to exist: a starred column is uncovered only after a zero in the
            // star's row has been primed.
            path.append({starRow, findInRow(starRow, Prime)});
        }
        for (const auto &cell : qAsConst(path))
            mask(cell.first, cell.second) = mask(cell.first, cell.second) == Star ? Plain : Star;
        // Old covers and primes belong to the previous set of stars and would mislead the next
        // search.
        clearCovers();
        for (int &m : m_mask)
            if (m == Prime)
                m = Plain;
    }

    // Runs when no uncovered zero is left, so the minimum is above zero and at least one uncovered
    // cell becomes zero. Stars and primes outside covered columns lie in covered rows, where the
    // minimum is added and taken away again, so they stay zero.
    void adjustByMinimum()
    {
        double minimum = std::numeric_limits<double>::max();
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_columns; ++c)
                if (!m_rowCover[r] && !m_columnCover[c])
                    minimum = std::min(minimum, value(r, c));
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_columns; ++c) {
                if (m_rowCover[r])
                    value(r, c) += minimum;
                if (!m_columnCover[c])
                    value(r, c) -= minimum;
            }
    }

    void clearCovers()
    {
        std::fill(m_rowCover.begin(), m_rowCover.end(), false);
        std::fill(m_columnCover.begin(), m_columnCover.end(), false);
    }

    int m_rows;
    int m_columns;
    // Both matrices are stored row by row: with 4 columns, cell (2, 3) is at index 2 * 4 + 3 = 11.
    QVector<double> m_cost;
    QVector<int> m_mask;
    QVector<bool> m_rowCover;
    QVector<bool> m_columnCover;
};
