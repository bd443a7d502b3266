/*
 * Row types that keep message ids beside plain numbers, and a class that looks them up.
 */
#pragma once

struct SChoice {
    DWORD message;
    int value;
};
struct SRow {
    int id;
    DWORD caption, tip;  // two on one line
    SChoice choices[3];
    int Width() const { return id * 2; }
    int count = 0;
};

class CLabels {
public:
    void Draw(int key);
    void Remember(int which);

private:
    // Draw uses 860 until Remember has been called.
    DWORD m_dwTip = 860;
};
