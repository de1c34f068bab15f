// Pending references by name and their resolution.
//
// While a container is read, a reference property becomes a fixup. After reading, the
// container's own fixups are resolved within it; one naming another container
// ("DataModule2.DataSource1") that is not found moves to the program-wide list, which is tried
// again whenever another container has been read. Containers are looked up through Screen
// (forms first, then data modules), names without regard to case. A resolved fixup is applied
// as the reader applies a value (SetStoredProperty): a property the instance lacks, or a target
// of a class the property does not take, raises EReadError.
#pragma once

#include <string>
#include <vector>

class TComponent;

namespace fixups {

struct Fixup {
    TComponent* instance = nullptr;
    std::string property;
    std::string reference;  // as stored: "Name" or "Container.Name"
};

// Resolves `local` within `container`; what stays unresolved joins the program-wide list.
void ResolveLocal(TComponent& container, std::vector<Fixup>& local);
// Tries every entry of the program-wide list; resolved entries leave it.
void ResolveGlobal();
// Entries still pending, in insertion order (for tests and diagnostics).
const std::vector<Fixup>& Pending();
// Forgets every pending entry whose instance is `component` (called when it is destroyed).
void RemoveFor(const TComponent* component);
void Clear();

}  // namespace fixups
