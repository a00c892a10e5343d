#pragma once

#include "links/FamilyAssemblers.h"
#include "links/FrameAssembler.h"

#include <QByteArrayView>

// The serial cable's frame assembly for the meter family the model reads: the meter's own
// (`GostelData`), the 22000-count family (`FerrantDATA`) or the `IFSennick` family
// (`NestrelData`). Each completed frame goes out with its assembler's verdict.
class SerialFraming
{
public:
    enum class Family { Meter, Ferrant, Nestrel };

    Family family() const { return m_family; }
    // A new family starts from nothing.
    void setFamily(Family family)
    {
        m_family = family;
        clear();
    }

    // Calls onFrame(const QString &frame, bool accepted) for each completed frame, in order.
    template<class OnFrame> void feed(QByteArrayView bytes, OnFrame &&onFrame)
    {
        feed(m_family, bytes, onFrame);
    }
    // As above, through the assembler of the family given.
    template<class OnFrame> void feed(Family family, QByteArrayView bytes, OnFrame &&onFrame)
    {
        switch (family) {
        case Family::Meter:
            m_meter.feed(bytes, [&](const QString &frame) {
                onFrame(frame, FrameAssembler::plausible(frame));
            });
            break;
        case Family::Ferrant:
            m_ferrant.feed(bytes, [&](const QString &frame) {
                onFrame(frame, FerrantAssembler::plausible(frame));
            });
            break;
        case Family::Nestrel:
            m_nestrel.feed(bytes, onFrame);
            break;
        }
    }

    // Forgets a frame half received.
    void clear()
    {
        m_meter.clear();
        m_ferrant.clear();
        m_nestrel.clear();
    }
    const FrameAssembler &meter() const { return m_meter; }

private:
    Family m_family = Family::Meter;
    FrameAssembler m_meter;
    FerrantAssembler m_ferrant;
    NestrelAssembler m_nestrel;
};
