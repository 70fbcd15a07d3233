// The resource library needs one translation unit of its own; the resources themselves are generated.
namespace zv {
int resourcesAnchor()
{
    return 0;
}
}  // namespace zv
