#pragma once
// A filer that records the properties an object defines, to check what it would write and to
// feed values back as a stream reader would.
#include <map>
#include <string>

#include "vg_persistent.h"

class RecordingFiler : public TFiler {
public:
    struct Entry {
        TReadValue read;
        TWriteValue write;
        TReadBinary readBinary;
        TWriteBinary writeBinary;
        bool hasData = false;
    };

    void DefineProperty(const std::string& name, TReadValue read, TWriteValue write, bool hasData) override
    {
        entries[name] = {std::move(read), std::move(write), {}, {}, hasData};
    }
    void DefineBinaryProperty(const std::string& name, TReadBinary read, TWriteBinary write, bool hasData) override
    {
        entries[name] = {{}, {}, std::move(read), std::move(write), hasData};
    }

    bool Writes(const std::string& name) const
    {
        const auto it = entries.find(name);
        return it != entries.end() && it->second.hasData;
    }

    std::map<std::string, Entry> entries;
};

template <class T>
RecordingFiler Define(T& object)
{
    RecordingFiler filer;
    object.DefineProperties(filer);
    return filer;
}
