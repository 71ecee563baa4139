// Finds the page's elements in the markup of index.html, for every module
// of the page: one helper, so that each looks its elements up the same way.

// The element with this id (null when the markup has none).
export const $ = (id) => document.getElementById(id);
