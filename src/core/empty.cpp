// The shared library is linked whole from the plcwire_core archive; this file only gives
// the linker a first object.
namespace {
[[maybe_unused]] constexpr int kLinkedFromArchive = 0;
}
