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

void FilterWrapper::reset() noexcept
{
    onePole->reset();
    stage1->reset();
    stage2->reset();
}
} // namespace vn
