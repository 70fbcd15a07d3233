// The schema library needs one translation unit of its own; the schemas themselves are generated resources.
namespace zv {
int schemasAnchor()
{
    return 0;
}
} // namespace zv
