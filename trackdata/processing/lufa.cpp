/*
 * Passes a stream of frames from module to module. A module keeps a list of receivers and by
 * default hands reset and finalize on to them. A sequence gives a call only to its first module;
 * the links between modules carry it on to the last, which holds the receivers set on the
 * sequence. A chain builds such a sequence from named entries through a factory, owns the modules
 * and links them again after each addition. The sequence's list holds plain pointers to modules
 * the entries own, so the two are filled and emptied together.
 */
#include "trackdata/processing/lufa.h"

#include "trackdata/core/vost_result.h"

#include <algorithm>

namespace
{
// Calls every receiver in order; the first failure ends the round.
template <typename Call> int callReceivers(const std::vector<Lufa*>& receivers, Call call)
{
    int result = VostFailed; // no receiver
    for (Lufa* receiver : receivers)
    {
        result = call(receiver);
        if (result < 0)
            return result;
    }
    // A full round answers with the last receiver's result.
    return result;
}
} // namespace

void Lufa::setParent(Parent* p)
{
    parent = p;
}

void Lufa::setReceiver(Lufa* receiver, bool add)
{
    if (!add)
        receivers.clear();
    if (receiver != nullptr)
        receivers.push_back(receiver);
}

int Lufa::reset()
{
    return callReceivers(receivers, [](Lufa* r) { return r->reset(); });
}

int Lufa::segment(double, bool)
{
    return VostFailed;
}

int Lufa::finalize(double inputEnd)
{
    return callReceivers(receivers, [inputEnd](Lufa* r) { return r->finalize(inputEnd); });
}

void LufaSequence::setParent(Parent* p)
{
    parent = p;
    for (Lufa* module : modules)
        if (module != nullptr)
            module->setParent(p);
}

void LufaSequence::setReceiver(Lufa* receiver, bool add)
{
    // Output leaves a sequence at its last module, so the receiver goes there and the sequence's
    // own receiver list is not used. Without a last module the call has no effect.
    if (!modules.empty() && modules.back() != nullptr)
        modules.back()->setReceiver(receiver, add);
}

int LufaSequence::streamAttributes(bool hasTimeTags, double rate, double offset, unsigned width,
                                   unsigned height, const char** labels, bool hasVarSize,
                                   double domain, unsigned maxFrames)
{
    Lufa* head = first();
    return head != nullptr ? head->streamAttributes(hasTimeTags, rate, offset, width, height,
                                                    labels, hasVarSize, domain, maxFrames)
                           : -1;
}

int LufaSequence::reset()
{
    Lufa* head = first();
    return head != nullptr ? head->reset() : -1;
}

int LufaSequence::frames(double time, double weight, float* values, unsigned size, unsigned num)
{
    Lufa* head = first();
    return head != nullptr ? head->frames(time, weight, values, size, num) : -1;
}

int LufaSequence::finalize(double inputEnd)
{
    Lufa* head = first();
    return head != nullptr ? head->finalize(inputEnd) : -1;
}

void LufaOp::set(unsigned newIndex, Lufa::Parent* parent, LufaModuleFactory* factory,
                 const LufaOp& other)
{
    clear();
    index = newIndex;
    moduleName = other.moduleName;
    instanceName = other.instanceName;
    if (factory == nullptr)
        return;
    LufaModuleHandle* made = nullptr;
    module.reset(factory->createModule(index, moduleName.c_str(), instanceName.c_str(), &made));
    handle.reset(made);
    if (module == nullptr)
        return;
    module->setParent(parent);
    if (other.module == nullptr)
        return;
    // Modules of one name have the same attributes; still, never read past
    // the shorter list.
    const std::size_t n = std::min(module->getNumAttributes(), other.module->getNumAttributes());
    for (std::size_t i = 0; i < n; ++i)
        module->getAttribute(i)->copyValue(*other.module->getAttribute(i));
}

void LufaOp::clear()
{
    handle.reset();
    module.reset();
}

LufaChain::LufaChain(LufaModuleFactory* factory) : moduleFactory(factory) {}

LufaChain::LufaChain(const LufaChain& other) : LufaSequence(), moduleFactory(nullptr)
{
    *this = other;
}

LufaChain& LufaChain::operator=(const LufaChain& other)
{
    if (this == &other)
        return *this;
    // The module list would otherwise keep the modules that clear() deletes.
    clear();
    parent = other.parent;
    moduleFactory = other.moduleFactory;
    ops.resize(other.ops.size());
    for (std::size_t j = 0; j < ops.size(); ++j)
    {
        ops[j].set(static_cast<unsigned>(j), parent, moduleFactory, other.ops[j]);
        modules.push_back(ops[j].module.get());
    }
    connect();
    // The copy keeps no factory: addOp on it records an entry without a module, and a copy made
    // from it has entries without modules.
    moduleFactory = nullptr;
    return *this;
}

LufaChain::~LufaChain()
{
    clear();
}

Lufa* LufaChain::addOp(const char* moduleName, const char* instanceName)
{
    LufaOp pattern;
    pattern.moduleName = moduleName != nullptr ? moduleName : "";
    pattern.instanceName = instanceName != nullptr ? instanceName : "";
    ops.emplace_back();
    // The pattern has names but no module, so the new module keeps the attribute values it was
    // made with. Growing ops moves the entries but not the modules, so the pointers in the module
    // list stay valid.
    ops.back().set(static_cast<unsigned>(ops.size() - 1), parent, moduleFactory, pattern);
    Lufa* module = ops.back().module.get();
    modules.push_back(module);
    connect();
    return module;
}

void LufaChain::clear()
{
    std::fill(modules.begin(), modules.end(), nullptr);
    modules.clear();
    for (LufaOp& op : ops)
        op.clear();
    ops.clear();
}

// Replaces the receivers of each module by its successor and leaves the last with none. A receiver
// set earlier from outside is dropped by this, so it must be set after the last addOp. A missing
// module breaks the path: with A, null, C, A gets no receiver and nothing leads to C.
void LufaChain::connect()
{
    if (modules.empty())
        return;
    for (std::size_t i = 0; i + 1 < modules.size(); ++i)
        if (modules[i] != nullptr)
            modules[i]->setReceiver(modules[i + 1], false);
    if (modules.back() != nullptr)
        modules.back()->setReceiver(nullptr, false);
}
