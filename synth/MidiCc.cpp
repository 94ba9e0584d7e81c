#include "synth/MidiCc.h"

namespace vn
{
MidiCc::MidiCc (AudioNode* parentNode, PortBase<1, 512>* outputPort)
    : AudioNode (parentNode), output (outputPort)
{
    incoming.reserve (eventCapacity);
    pending.reserve (eventCapacity);
}

MidiCc::~MidiCc() = default;

float MidiCc::valueFromAmount (int amount) noexcept
{
    amount = amount < 0 ? 0 : (amount > 16383 ? 16383 : amount);
    const int centred = amount - 8192;
    // Below the centre 8,192 steps reach -1, above it 8,191 steps reach +1.
    if (centred <= 0)
        return static_cast<float> (centred) * (1.0f / 8192.0f);
    return static_cast<float> (centred) / 8191.0f;
}

void MidiCc::append (std::vector<BendEvent>& list, BendEvent e) noexcept
{
    // Never grow past the reserved capacity: a full list keeps its newest event last.
    if (list.size() < static_cast<std::size_t> (eventCapacity))
        list.push_back (e);
    else
        list.back() = e;
}

void MidiCc::addEvent (float value, int position) noexcept
{
    append (incoming, { value, position });
}

void MidiCc::fillTo (int position) noexcept
{
    // Out-of-order positions take effect where filling stands: it never goes backwards.
    if (position <= filled)
        return;
    float* const d = output->data;
    for (int i = filled; i < position; ++i)
        d[i] = heldValue;
    filled = position;
}

void MidiCc::process (int n) noexcept
{
    if (output == nullptr || n <= 0)
        return;
    n = n > maxBlockSize ? maxBlockSize : n;

    output->perSample = true;
    filled = 0;

    // Carried events first, then this block's new ones.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i)
    {
        const BendEvent e = pending[i];
        if (e.position < n)
        {
            fillTo (e.position);
            heldValue = e.value;
        }
        else
            pending[kept++] = { e.value, e.position - n };
    }
    pending.resize (kept);

    for (const BendEvent& e : incoming)
    {
        if (e.position < n)
        {
            fillTo (e.position);
            heldValue = e.value;
        }
        else
            append (pending, { e.value, e.position - n });
    }
    incoming.clear();

    if (filled == 0)
        output->setConstant (heldValue);
    else
        fillTo (n);
}
} // namespace vn
