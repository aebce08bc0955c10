// Placeholder so the GUI library has a source until its forms land.
namespace tarnwick_placeholder {}
