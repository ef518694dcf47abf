#pragma once

#include <memory>
#include <string>
#include <vector>

// A processing module: it is told the attributes of a stream of frames, then
// receives the frames and passes its results to its receivers. Results are 0
// or above for success, negative for failure.
class Lufa
{
public:
    // The object a module belongs to; implemented outside the library.
    class Parent
    {
    public:
        virtual ~Parent() = default;
    };

    // A settable property of a module; implemented outside the library.
    class Attribute
    {
    public:
        virtual ~Attribute() = default;
        // Takes over the other attribute's value.
        virtual void copyValue(const Attribute& other) = 0;
    };

    Lufa() = default;
    virtual ~Lufa() = default;
    Lufa(const Lufa&) = delete;
    Lufa& operator=(const Lufa&) = delete;

    virtual void setParent(Parent* parent);
    virtual void setReceiver(Lufa* receiver, bool add);
    virtual int streamAttributes(bool hasTimeTags, double rate, double offset, unsigned width,
                                 unsigned height, const char** labels, bool hasVarSize,
                                 double domain, unsigned maxFrames) = 0;
    virtual int reset();
    // num frames of size values each, one after the other.
    virtual int frames(double time, double weight, float* values, unsigned size, unsigned num) = 0;
    virtual int segment(double time, bool start);
    virtual int finalize(double inputEnd);

    Parent* getParent() const { return parent; }
    const std::vector<Lufa*>& getReceivers() const { return receivers; }
    std::size_t getNumAttributes() const { return attributes.size(); }
    Attribute* getAttribute(std::size_t i) const { return attributes[i]; }

protected:
    // Modules list their attributes here; the list does not own them.
    void addAttribute(Attribute* attribute) { attributes.push_back(attribute); }

    Parent* parent = nullptr;
    std::vector<Lufa*> receivers;
    std::vector<Attribute*> attributes;
};

// Runs a list of modules in order; the modules are not owned.
class LufaSequence : public Lufa
{
public:
    void setParent(Parent* parent) override;
    void setReceiver(Lufa* receiver, bool add) override;
    int streamAttributes(bool hasTimeTags, double rate, double offset, unsigned width,
                         unsigned height, const char** labels, bool hasVarSize, double domain,
                         unsigned maxFrames) override;
    int reset() override;
    int frames(double time, double weight, float* values, unsigned size, unsigned num) override;
    int finalize(double inputEnd) override;

    const std::vector<Lufa*>& getModules() const { return modules; }

protected:
    Lufa* first() const { return modules.empty() ? nullptr : modules.front(); }

    std::vector<Lufa*> modules;
};

// What a module factory hands out with a module, for the chain to keep.
class LufaModuleHandle
{
public:
    virtual ~LufaModuleHandle() = default;
};

// Makes modules by name; implemented outside the library.
class LufaModuleFactory
{
public:
    virtual ~LufaModuleFactory() = default;
    virtual Lufa* createModule(unsigned index, const char* moduleName, const char* instanceName,
                               LufaModuleHandle** handle) = 0;
};

// One operator entry of a chain; module and handle belong to the chain.
struct LufaOp
{
    unsigned index = 0;
    std::string moduleName;
    std::string instanceName;
    std::unique_ptr<Lufa> module;
    std::unique_ptr<LufaModuleHandle> handle;

    // Makes a module like other's with the factory and gives it other's
    // attribute values.
    void set(unsigned newIndex, Lufa::Parent* parent, LufaModuleFactory* factory,
             const LufaOp& other);
    void clear();
};

// A sequence built from operator entries with a module factory.
class LufaChain : public LufaSequence
{
public:
    explicit LufaChain(LufaModuleFactory* factory = nullptr);
    LufaChain(const LufaChain& other);
    LufaChain& operator=(const LufaChain& other);
    ~LufaChain() override;

    // Appends an entry whose module the factory makes; the module, or NULL.
    Lufa* addOp(const char* moduleName, const char* instanceName);
    void clear();

    std::size_t getNumOps() const { return ops.size(); }
    const LufaOp& getOp(std::size_t i) const { return ops[i]; }
    LufaModuleFactory* getModuleFactory() const { return moduleFactory; }

private:
    void connect();

    std::vector<LufaOp> ops;
    LufaModuleFactory* moduleFactory;
};
