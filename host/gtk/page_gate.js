// Runs in an isolated script world of the top document only, where the page cannot reach it:
// forwards the shim's messages to the host after this document's origin and a line feed.
(function () {
  document.addEventListener('nimbra-post', function (e) {
    if (typeof e.detail !== 'string') return;
    window.webkit.messageHandlers.nimbra.postMessage(location.origin + '\n' + e.detail);
  });
})();
