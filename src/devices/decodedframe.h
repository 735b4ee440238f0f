#pragma once

#include <QtGlobal>

#include <array>

// What a telegram told about one device: the command or the state the decoder read from it.
enum class BusReading : quint8 {
    Nothing, // a telegram for the device that the decoder knows no meaning of
    On,
    Off,
    Up,
    Down,
    Stop,
    DimUp,
    DimDown,
    Level // a dimmer that is on, at DecodedRow::level
};

struct DecodedRow
{
    int row = -1; // grid row
    BusReading reading = BusReading::Nothing;
    quint8 level = 0; // for BusReading::Level: 0 to 15

    friend bool operator==(const DecodedRow &, const DecodedRow &) = default;
};

// What a decoder found in one frame: the device rows it updated, each with what it read. None for a frame
// it filtered out; two for an SCS frame that is a command and a status frame at once.
class DecodedFrame
{
public:
    static constexpr int MaxRows = 2;

    void add(const DecodedRow &row)
    {
        if (m_size < MaxRows)
            m_rows[m_size++] = row;
    }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const DecodedRow &at(int i) const { return m_rows[std::size_t(i)]; }
    const DecodedRow *begin() const { return m_rows.data(); }
    const DecodedRow *end() const { return m_rows.data() + m_size; }

private:
    std::array<DecodedRow, MaxRows> m_rows{};
    int m_size = 0;
};
