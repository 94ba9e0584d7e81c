/*
 * Maps a filter slot's type value to calls on three kernels that share the slot's ports: a
 * one-pole for the 6 dB types, one state-variable stage for 12 dB and two for 24 dB. A single slot
 * is dispatched by type, while two chained slots are first described as kernels plus a response
 * and then handed over in one combined call. Both paths use the same kernel objects, so they work
 * on the same filter state.
 */
#include "synth/FilterWrapper.h"

namespace vn
{
FilterWrapper::FilterWrapper (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode),
      input (record.input),
      cutoff (record.cutoff),
      resonance (record.resonance),
      type (record.type),
      output (record.output)
{
    onePole = std::make_unique<OnePole> (this, OnePole::PortRecord { input, cutoff, output });
    stage1 = std::make_unique<Chamberlin12Db> (this, Chamberlin12Db::PortRecord { input, cutoff, resonance, output });
    // Reads and writes the slot's output, so it must run after stage1 has written there.
    stage2 = std::make_unique<Chamberlin12Db> (this, Chamberlin12Db::PortRecord { output, cutoff, nullptr, output });
}

FilterWrapper::~FilterWrapper()
{
    // Deleted in the order they were made.
    onePole.reset();
    stage1.reset();
    stage2.reset();
}

void FilterWrapper::process (int n) noexcept
{
    if (n <= 0)
        return;
    switch (decodeType (type->read()))
    {
        case off: output->copyFrom (*input); break;
        case lowPass6: onePole->processLowPass (n); break;
        case highPass6: onePole->processHighPass (n); break;
        case lowPass12: stage1->processLowPass (n); break;
        case highPass12: stage1->processHighPass (n); break;
        case bandPass12: stage1->processBandPass (n); break;
        case peak12: stage1->processPeak (n); break;
        case notch12: stage1->processNotch (n); break;
        case lowPass24: Chamberlin12Db::processLowPass24 (*stage1, *stage2, n); break;
        case highPass24: Chamberlin12Db::processHighPass24 (*stage1, *stage2, n); break;
        case bandPass24: Chamberlin12Db::processBandPass24 (*stage1, *stage2, n); break;
        default: break;
    }
}

bool FilterWrapper::processInSeries (FilterWrapper& a, FilterWrapper& b, int n, PortBase<2, 512>* result) noexcept
{
    // One block pointer stands for both slots below, which holds only if each works in place and
    // a's output is b's input.
    if (n <= 0 || a.input != a.output || b.input != b.output || a.output != b.input)
        return false;
    FilterWrapper* const wrappers[2] = { &a, &b };
    Chamberlin12Db::Slot slots[2];
    for (int k = 0; k < 2; ++k)
    {
        FilterWrapper& w = *wrappers[k];
        Chamberlin12Db::Slot& slot = slots[k];
        // The 12 dB types use this stage alone; only the 24 dB cases also set slot.second.
        slot.first = w.stage1.get();
        switch (decodeType (w.type->read()))
        {
            case lowPass12: slot.response = Chamberlin12Db::lowPass; break;
            case highPass12: slot.response = Chamberlin12Db::highPass; break;
            case bandPass12: slot.response = Chamberlin12Db::bandPass; break;
            case peak12: slot.response = Chamberlin12Db::peak; break;
            case notch12: slot.response = Chamberlin12Db::notch; break;
            case lowPass24: slot.response = Chamberlin12Db::lowPass; slot.second = w.stage2.get(); break;
            case highPass24: slot.response = Chamberlin12Db::highPass; slot.second = w.stage2.get(); break;
            case bandPass24: slot.response = Chamberlin12Db::bandPass; slot.second = w.stage2.get(); break;
            // Off and the 6 dB types end here. Only local slots have been filled by now, so the
            // caller can still run process on each wrapper.
            default: return false;
        }
    }
    return Chamberlin12Db::processInSeries (slots[0], slots[1], *a.output, n, result);
}

void FilterWrapper::reset() noexcept
{
    // All three are reset whatever the current type, so a later type change does not pick up state
    // from before the reset.
    onePole->reset();
    stage1->reset();
    stage2->reset();
}
} // namespace vn
